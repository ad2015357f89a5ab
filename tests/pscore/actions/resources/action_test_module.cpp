// A resource-only test module: the action-list tests load it for its PostScript resources.
