# Sourced by scripts/run and scripts/test: installs what the build needs, then configures and
# builds into the folder given.

DIRWEIGHT_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Everything the build, the tests, the end-to-end test, the screenshots (qt6ct gives the dark
# theme) and the package test use, by Debian package name.
DIRWEIGHT_PACKAGES=(cmake make g++ qt6-base-dev qt6-base-dev-tools libtbb-dev libgl-dev libvulkan-dev
                    libx11-dev xvfb xauth x11-utils xdotool imagemagick fonts-liberation2 qt6ct
                    dpkg-dev file gzip lintian appstream desktop-file-utils man-db)

dirweight_install_packages() {
    local missing=()
    for p in "${DIRWEIGHT_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Missing packages: ${missing[*]} (run as root or install sudo)" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}" >&2
    "${sudo[@]}" apt-get update -qq >&2 &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# dirweight_build BUILD_DIR BUILD_TYPE [extra cmake arguments...]
dirweight_build() {
    local dir="$1" type="$2"
    shift 2
    cmake -S "$DIRWEIGHT_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >&2 &&
        cmake --build "$dir" --parallel "$(nproc)" >&2
}
