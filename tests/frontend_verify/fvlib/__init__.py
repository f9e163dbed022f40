"""The front end's SPICE decks judged by ngspice: deck generator, the ngspice
side of a deck, batch runs and the comparison of responses."""
