// A layer that throws may hold a lower layer's Expected and turn it into its own exception.
void removeLeftover(const morvick::HeldFolder& held, const std::string& name) {
    morvick::Expected<void> removed = held.remove(name);
    if (!removed) throw rt::IoError(removed.error());
}

void keep(morvick::Expected<int>&& result, morvick::Expected<int> copy);
