// Placeholder: the inline back-end is being written.
