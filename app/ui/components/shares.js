.pragma library

// Widths for items laid side by side: each gets its base plus an equal share of what is left of
// width after the bases and the gaps, but never less than its minimum.
function equal_shares(width, spacing, bases, minimums) {
    var n = bases.length
    if (n === 0)
        return []
    var total = spacing * (n - 1)
    for (var i = 0; i < n; ++i)
        total += bases[i]
    var share = (width - total) / n
    var widths = []
    for (var j = 0; j < n; ++j)
        widths.push(Math.max(bases[j] + share, minimums[j]))
    return widths
}
