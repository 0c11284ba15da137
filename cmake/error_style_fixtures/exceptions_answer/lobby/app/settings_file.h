#pragma once

// Reads the settings file.
morvick::Expected<rt::Value> readSettings(const std::string& path);
