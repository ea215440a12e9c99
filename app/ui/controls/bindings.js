.pragma library

// Small binding rules that several components share.

// The larger of two measured lengths; a side that is not a number gives way to the other.
function larger_of_two(a, b) {
    if (isNaN(a))
        return b
    if (isNaN(b))
        return a
    return a > b ? a : b
}

// The outline of a switch's track: 1 px while off, none while on.
function off_border(on) {
    return on ? 0 : 1
}
