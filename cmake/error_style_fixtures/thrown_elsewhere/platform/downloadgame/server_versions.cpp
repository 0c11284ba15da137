// Another row's "also throws" grants nothing here.
morvick::Expected<ServerVersions> ServerVersions::parse(std::string_view text) {
    if (text.empty()) throw cefhx::MalformedMessage("empty");
    return ServerVersions{};
}
