// The host API, section 4: its modules come with the passkey module.
