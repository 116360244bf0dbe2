#pragma once

namespace orvella::ui {

// What a transient message reports; each kind has its own colour and icon.
enum class MessageKind { Success, Failure, Removal, Information };

} // namespace orvella::ui
