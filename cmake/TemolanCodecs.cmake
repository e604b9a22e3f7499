# Debian strips the codecs that JUCE bundles; FLAC and Ogg Vorbis come from the system for the
# recorder's writers. Audio files are read through libsndfile (platform/SndfileAudioFormat),
# never through JUCE's readers.
pkg_check_modules(TEMOLAN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
