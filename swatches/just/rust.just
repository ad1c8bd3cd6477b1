# Managed by Vestak: just/rust.just
