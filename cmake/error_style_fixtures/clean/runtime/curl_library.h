// Named in its row as a file of another style: the opening is kept as an Expected.
using CurlOpening = morvick::Expected<std::shared_ptr<const CurlLibrary>>;
CurlOpening openCurlLibrary(const char* file);
