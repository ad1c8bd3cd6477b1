# Managed by Vestak: just/javascript.just
