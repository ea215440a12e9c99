.pragma library

// Widths for items laid side by side: each gets its base plus an equal share of what is left of
// width after the bases and the gaps, but never less than its minimum. An item held at its
// minimum gives up nothing more, so the others share what it could not give.
function equal_shares(width, spacing, bases, minimums) {
    var n = bases.length
    if (n === 0)
        return []
    var held = []
    for (var i = 0; i < n; ++i)
        held.push(false)
    var share = 0
    for (;;) {
        var total = spacing * (n - 1)
        var free = 0
        for (var j = 0; j < n; ++j) {
            total += held[j] ? minimums[j] : bases[j]
            if (!held[j])
                ++free
        }
        share = free > 0 ? (width - total) / free : 0
        var more = false
        for (var k = 0; k < n; ++k) {
            if (!held[k] && bases[k] + share < minimums[k]) {
                held[k] = true
                more = true
            }
        }
        if (!more)
            break
    }
    var widths = []
    for (var m = 0; m < n; ++m)
        widths.push(held[m] ? minimums[m] : bases[m] + share)
    return widths
}
