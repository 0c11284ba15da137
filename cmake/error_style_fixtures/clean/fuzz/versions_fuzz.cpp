// Passes each fuzzer input to Versions::parse; always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const morvick::Expected<Versions> v = Versions::parse(std::string_view(data, size));
    return v.ok() ? 0 : 0;
}
