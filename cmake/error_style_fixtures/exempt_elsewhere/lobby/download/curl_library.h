// A file name another row exempts is checked here.
using CurlOpening = morvick::Expected<std::shared_ptr<const CurlLibrary>>;
