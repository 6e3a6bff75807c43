"""The one error the helper reports to the user: its message is printed as it stands."""


class HelperError(Exception):
    """A failure with a short message for the user."""


class ProxyAuthError(HelperError):
    """The proxy asked for a user name and password (407); the program words it for the user."""
