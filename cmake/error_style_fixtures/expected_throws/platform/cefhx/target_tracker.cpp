// Throws std::runtime_error when the JSON target is not an object.
void TargetTracker::attach(const Json::Value& target) {
    if (!target.isObject()) throw std::runtime_error("not a target");
}
