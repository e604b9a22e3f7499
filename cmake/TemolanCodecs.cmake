# Debian strips the codecs that JUCE bundles; FLAC and Ogg Vorbis come from the system.
pkg_check_modules(TEMOLAN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
