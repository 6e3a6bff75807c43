#pragma once

// What a comparison of two files' audio found (AudioPayload), in a header of its own so that the units
// the comparison is made of can name it below the comparison itself.

namespace trackfile {

enum class PayloadMatch { Same, Differs, Unreadable };

}  // namespace trackfile
