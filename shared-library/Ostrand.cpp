// Placeholder: the shared library is being written.
