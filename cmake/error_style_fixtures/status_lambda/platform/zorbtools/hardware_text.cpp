// Answers "x" when reading root plus /etc/machine-id succeeds, else empty.
std::string hardwareText(const std::string& root) {
    const auto read = [&](const char* name) -> morvick::Expected<std::string> {
        return readFile(root + name);
    };
    return read("/etc/machine-id").ok() ? "x" : "";
}
