# Managed by Vestak: nix/og.nix
# vestak-og: renders the Open Graph image (1200x630 PNG) of `just og`.
{ pkgs }:
let
  og = pkgs.writeShellApplication {
    name = "vestak-og";
    runtimeInputs = [ pkgs.coreutils pkgs.gnused pkgs.librsvg ];
    text = ''
      output="pages/og.png"
      theme="dark"
      style_css=""
      accent=""
      background=""
      title=""
      tagline=""
      footer=""
      platforms=""
      image=""
      include_preview=false
      force=false
      terminal=()
      while [ "$#" -gt 0 ]; do
        case "$1" in
          --include-preview) include_preview=true; shift; continue ;;
          --force) force=true; shift; continue ;;
          --output | --theme | --style-css | --accent | --background | --title | --tagline | --footer | --platforms | --image | --terminal-line) ;;
          *) echo "vestak-og: unknown argument $1" >&2; exit 2 ;;
        esac
        if [ "$#" -lt 2 ]; then
          echo "vestak-og: $1 needs a value" >&2
          exit 2
        fi
        case "$1" in
          --output) output="$2" ;;
          --theme) theme="$2" ;;
          --style-css) style_css="$2" ;;
          --accent) accent="$2" ;;
          --background) background="$2" ;;
          --title) title="$2" ;;
          --tagline) tagline="$2" ;;
          --footer) footer="$2" ;;
          --platforms) platforms="$2" ;;
          --image) image="$2" ;;
          --terminal-line) terminal+=("$2") ;;
        esac
        shift 2
      done
      if [ -e "$output" ] && [ "$force" != true ]; then
        echo "vestak-og: $output exists; pass --force to replace it" >&2
        exit 1
      fi
      xml() { printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }
      if [ "$theme" = light ]; then
        fg="#1f2328"; muted="#59636e"; bg="#ffffff"; panel="#f6f8fa"
      else
        fg="#e6edf3"; muted="#9198a1"; bg="#0d1117"; panel="#161b22"
      fi
      if [ -z "$accent" ] && [ -n "$style_css" ] && [ -f "$style_css" ]; then
        accent="$(sed -n 's/.*--accent: *\(#[0-9A-Fa-f]\{3,8\}\).*/\1/p' "$style_css" | head -n 1)"
      fi
      accent="''${accent:-#2f81f7}"
      bg="''${background:-$bg}"
      svg="$(mktemp)"
      png="$(mktemp)"
      trap 'rm -f "$svg" "$png"' EXIT
      {
        printf '<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="630" viewBox="0 0 1200 630">\n'
        printf '<rect width="1200" height="630" fill="%s"/>\n' "$(xml "$bg")"
        printf '<rect width="1200" height="12" fill="%s"/>\n' "$(xml "$accent")"
        printf '<text x="80" y="190" font-family="sans-serif" font-size="72" font-weight="700" fill="%s">%s</text>\n' "$fg" "$(xml "$title")"
        printf '<text x="80" y="260" font-family="sans-serif" font-size="34" fill="%s">%s</text>\n' "$muted" "$(xml "$tagline")"
        if [ "$include_preview" = true ] || [ "''${#terminal[@]}" -gt 0 ]; then
          printf '<rect x="80" y="300" width="1040" height="220" rx="16" fill="%s"/>\n' "$panel"
          y=350
          for line in "''${terminal[@]}"; do
            printf '<text x="112" y="%s" font-family="monospace" font-size="26" fill="%s">%s</text>\n' "$y" "$fg" "$(xml "$line")"
            y=$((y + 38))
          done
        fi
        if [ -n "$image" ] && [ -f "$image" ]; then
          printf '<image x="960" y="60" width="160" height="160" href="data:image/png;base64,%s"/>\n' "$(base64 -w0 "$image")"
        fi
        printf '<text x="80" y="580" font-family="sans-serif" font-size="28" fill="%s">%s</text>\n' "$accent" "$(xml "$footer")"
        printf '<text x="1120" y="580" text-anchor="end" font-family="sans-serif" font-size="24" fill="%s">%s</text>\n' "$muted" "$(xml "$platforms")"
        printf '</svg>\n'
      } >"$svg"
      rsvg-convert --width 1200 --height 630 --output "$png" "$svg"
      mkdir -p "$(dirname "$output")"
      mv -f "$png" "$output"
      echo "Wrote $output"
    '';
  };
in
[ og ]
