# Sourced by the build scripts from the project root. Every clone of the tree shares one compiler
# cache: paths inside the tree are hashed relative to the build folder, and the build folder's own
# path is left out of the hash where debug information is made (the sanitizer builds), so a clean
# clone in another folder finds what a build of the same code elsewhere left.
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$PWD"
    export CCACHE_NOHASHDIR=1
    # Three builds of the whole tree (Release and two sanitizer builds) outgrow ccache's 5 GB.
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
fi
