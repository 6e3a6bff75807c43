"""Page-fetch helper of Quavero: fetches a lyrics page of a site that needs more than a plain
download and prints title, artist, credit and lyrics as one JSON object."""
