// Declared to return an Expected, yet throws std::runtime_error on every call.
morvick::Expected<int> helper() { throw std::runtime_error("tests are not checked"); }
