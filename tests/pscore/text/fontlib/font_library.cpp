// The test font library: a module of resources only.
