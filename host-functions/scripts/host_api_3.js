// The host API, section 3: its modules come with the events module.
