// Placeholder: the modular back-end is being written.
