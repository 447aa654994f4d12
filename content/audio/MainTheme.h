#pragma once

#include <vector>

namespace orbit::synth {

/// The menu and game music: 16 bars of soft pad chords, a bass line, an arpeggio and a melody, at
/// `kRate`. Every voice is rendered round the end of the buffer, so the loop has no seam.
std::vector<float> MainTheme();

}  // namespace orbit::synth
