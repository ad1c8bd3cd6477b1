# Managed by Vestak: just/loader.just
[[VESTAK_MANAGED_IMPORTS]]
