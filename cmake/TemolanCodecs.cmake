# Debian strips the codecs that JUCE bundles; FLAC and Ogg Vorbis come from the system.
# JUCE 7 has no Opus support: libopusfile backs our own Opus reader. MP3 is read through
# libmpg123 rather than JUCE's own decoder, which writes out of bounds on crafted frames.
pkg_check_modules(TEMOLAN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg opusfile opus libmpg123)
