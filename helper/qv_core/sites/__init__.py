"""The sites the helper serves, by the program's site id."""

from qv_core.sites import genius, joysound

SITES = {
    "genius": genius,
    "joysound": joysound,
}
