# Managed by Vestak: just/python.just
