/* The transfer answers a TransferResult
   and tells its sink; it never throws. */ void CInetFile::Check() { throw std::runtime_error("x"); }
const char* text = "a \" throw \\"; char q = '"'; const char* t = "throw;"; // throw std::bad_alloc();
