# Managed by Vestak: just/shell.just
