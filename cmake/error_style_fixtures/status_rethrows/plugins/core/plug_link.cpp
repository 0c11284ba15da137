// Posts the message; any exception from Post is logged, then rethrown.
bool PlugLink::Send(const Message& m) {
    try {
        return Post(m);
    } catch (...) {
        Log("cannot send");
        throw;
    }
}
