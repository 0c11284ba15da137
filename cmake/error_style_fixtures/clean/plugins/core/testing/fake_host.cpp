// Test equipment of a status row may throw: tests report through GoogleTest.
void check(int n) {
    if (n < 0) throw std::invalid_argument("negative");
}
