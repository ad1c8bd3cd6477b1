# Managed by Vestak: just/go-ffmpeg-brasken.just
# The FFmpeg setup commands stand inline in just/vestak.just.
