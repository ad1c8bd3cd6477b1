# FFmpeg for Go: check out the static library at its newest release and fetch its prebuilt libraries.
ffmpeg_repo="brasken/ffmpeg-brasken"
if [ -f go.mod ] && grep -q "^module github.com/${ffmpeg_repo}" go.mod; then
  echo "Error: this is the library's own source tree; run setup in a project that uses it" >&2
  exit 1
fi
git config submodule.recurse true
git config diff.submodule log
ffmpeg_tag="$(curl -fsSL "https://api.github.com/repos/${ffmpeg_repo}/releases?per_page=30" |
  sed -n 's/.*"tag_name": *"\(v[0-9][0-9.]*\)".*/\1/p' | grep -E '^v[0-9]+\.[0-9]+\.[0-9]+$' | sort -V | tail -n 1)"
if [ -z "${ffmpeg_tag}" ]; then
  echo "Error: no stable release of ${ffmpeg_repo} was found" >&2
  exit 1
fi
ffmpeg_dir="third_party/ffmpeg-brasken"
if [ ! -e "${ffmpeg_dir}/.git" ]; then
  git submodule add "https://github.com/${ffmpeg_repo}.git" "${ffmpeg_dir}"
fi
git -C "${ffmpeg_dir}" fetch --tags --quiet origin
git -C "${ffmpeg_dir}" checkout --quiet "${ffmpeg_tag}"
git add "${ffmpeg_dir}"
(cd "${ffmpeg_dir}" && go run ./cmd/download-libs)
echo "Checked out ${ffmpeg_repo} ${ffmpeg_tag}; commit the staged submodule change."
