#pragma once

namespace quillon {

// What a page of a form is registered by: the printed L-shaped mark (form 0420's way, and a form's
// unless it says otherwise), or everything the form prints, matched against its reference page.
enum class Registration { Mark, Print };

}  // namespace quillon
