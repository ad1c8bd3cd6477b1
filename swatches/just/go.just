# Managed by Vestak: just/go.just
# The Go build, test and lint commands stand inline in just/vestak.just.
