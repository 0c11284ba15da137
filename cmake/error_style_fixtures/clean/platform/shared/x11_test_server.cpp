// Named in its row as a file of another style: it may throw.
void start() {
    throw std::runtime_error("the X server did not start");
}
