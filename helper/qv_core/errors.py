"""The one error the helper reports to the user: its message is printed as it stands."""


class HelperError(Exception):
    """A failure with a short message for the user."""
