TRACKS = {}
def build(name): raise KeyError(name)
