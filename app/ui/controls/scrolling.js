.pragma library

// Geometry of the window's scroll bars and of bringing a band of content into view. Lengths
// are logical pixels; an offset is how far the content has moved (minus the viewport position),
// from 0 at the start to the bar's maximum (content length less the page).

// Room kept free at each end of a bar's track for its arrow button.
var arrow_room = 16

function clamp(value, low, high) {
    return Math.min(Math.max(value, low), high)
}

// The handle's length: none while everything fits, else the page's share of the track between
// the arrows, never shorter than 16 px (or the whole track when that is shorter).
function handle_length(track, page, maximum) {
    if (!(maximum > 0))
        return 0
    return Math.max((track - 2 * arrow_room) * page / (maximum + page), Math.min(track, arrow_room))
}

// How far the handle can travel between the arrows; none when the handle fills that room.
function handle_travel(track, handle) {
    return Math.max(track - 2 * arrow_room - handle, 0)
}

// Where the handle starts along the track for a content offset.
function handle_position(track, handle, offset, maximum) {
    if (!(maximum > 0))
        return arrow_room
    return arrow_room + clamp(offset, 0, maximum) * handle_travel(track, handle) / maximum
}

// The content offset after the pointer moved `moved` px along the bar since the drag started at
// `start_offset`, kept between the two ends. A handle with no room to travel does not move.
function drag_offset(start_offset, moved, maximum, track, handle) {
    if (!(maximum > 0))
        return 0
    var travel = handle_travel(track, handle)
    if (travel <= 0)
        return clamp(start_offset, 0, maximum)
    return clamp(start_offset + moved * maximum / travel, 0, maximum)
}

// Whether the range changed enough during a drag that the drag starts again from here.
function range_changed(recorded_maximum, maximum) {
    return Math.abs(recorded_maximum - maximum) >= 1e-6
}

// The viewport position after a wheel delta over a bar, or null when the delta is zero and the
// event goes on to the parent.
function wheel_viewport(viewport, delta, maximum) {
    if (Math.abs(delta) < 1e-6)
        return null
    return clamp(viewport + delta, -Math.max(maximum, 0), 0)
}

// The viewport position after an arrow step: +10 towards the start, -10 towards the end.
function arrow_viewport(viewport, step, maximum) {
    return clamp(viewport + step, -Math.max(maximum, 0), 0)
}

// The viewport position that shows the band from top to top + height in a view of
// view_height now at viewport v, moving the least: a band above the view comes to its top; one
// below it comes to its bottom, unless it is taller than the view, when its top comes to the top.
function band_viewport(v, top, height, view_height) {
    if (v + top < 0)
        return -top
    if (v + top + height > view_height)
        return Math.min(Math.max(-top, view_height - top - height), 0)
    return v
}
