// Runs run(), rethrows its Exception unchanged, otherwise throws one naming the type.
void Value::call() const {
    try {
        run();
    } catch (const Exception&) {
        throw;
    }
    throw Exception("Cannot call a value of type " + typeName(type_));
}
