/*
 * Builds, for each row type the list models show, a table of its fields, where each entry pairs
 * the field's name with a function that passes that field of a row through field_value.
 * RecordListModel reads the table through row_fields<Row>(). roleNames() gives entry i the role
 * Qt::UserRole + 1 + i under the entry's name, and data() subtracts the same base from the asked
 * role to pick the entry. So the order in each list fixes the role numbers, while QML finds roles
 * by name. Each table is a function-local static, built once on first call, and the returned
 * reference stays valid for the program's life.
 */
#include "window/shared/row_fields.h"

// One role per field, named as the field, in the field's order.
#define FIELD(f) RowField<R>{#f, [](const R& r) { return field_value(r.f); }}

// FIELD expects R to name the row type, hence the using line in every specialisation; here label
// is role Qt::UserRole + 1, code + 2 and suggested + 3.
template <>
const std::vector<RowField<RowAction>>& row_fields<RowAction>() {
    using R = RowAction;
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(code), FIELD(suggested)};
    // Initialising a function-local static is thread-safe in C++, so two models asking for the
    // first time at once still build the table only once.
    return fields;
}

// FIELD takes each role name from the member name, so renaming a member renames the role the
// delegates bind to; a member left out of the list has no role at all.
template <>
const std::vector<RowField<ProcessRow>>& row_fields<ProcessRow>() {
    using R = ProcessRow;
    // Thirty-three roles: cpu is entry 23, so data() serves it for role Qt::UserRole + 24 (280),
    // and roleNames() names that role cpu.
    static const std::vector<RowField<R>> fields = {
        FIELD(actionable), FIELD(chart_mark), FIELD(count), FIELD(cpu_level), FIELD(cpu_idle),
        FIELD(current), FIELD(disk_idle), FIELD(expandable), FIELD(expanded), FIELD(gpu_idle),
        FIELD(growing), FIELD(has_children), FIELD(has_icon), FIELD(has_window), FIELD(kind), FIELD(limited),
        FIELD(lowered), FIELD(no_memory), FIELD(new_today), FIELD(paused), FIELD(pid), FIELD(selected),
        FIELD(not_responding), FIELD(cpu), FIELD(disk), FIELD(gpu), FIELD(icon), FIELD(initial), FIELD(key),
        FIELD(note), FIELD(memory), FIELD(name), FIELD(pid_text)
    };
    return fields;
}

template <>
const std::vector<RowField<DetailPanel>>& row_fields<DetailPanel>() {
    using R = DetailPanel;
    // Sixteen roles, from outcome_kind at Qt::UserRole + 1 to what at Qt::UserRole + 16.
    static const std::vector<RowField<R>> fields = {
        FIELD(outcome_kind), FIELD(asks_twice), FIELD(confirming), FIELD(verdict), FIELD(focus_cancel),
        FIELD(if_ended),
        FIELD(notes), FIELD(more), FIELD(title), FIELD(notice), FIELD(outcome), FIELD(state_notes),
        FIELD(question), FIELD(hang), FIELD(verdict_word), FIELD(what)
    };
    return fields;
}

template <>
const std::vector<RowField<DetailFactRow>>& row_fields<DetailFactRow>() {
    using R = DetailFactRow;
    // A role outside a table, such as Qt::DisplayRole or Qt::UserRole + 4 here, gets an empty
    // QVariant from data(), because the entry index falls outside the list.
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(value), FIELD(is_path)};
    return fields;
}

template <>
const std::vector<RowField<ActionLogRow>>& row_fields<ActionLogRow>() {
    using R = ActionLogRow;
    // id is entry 5, so it is role Qt::UserRole + 6; has_error, the eighth, is Qt::UserRole + 8.
    static const std::vector<RowField<R>> fields = {
        FIELD(note), FIELD(status), FIELD(text), FIELD(time), FIELD(undo_label), FIELD(id), FIELD(is_entry),
        FIELD(has_error)
    };
    return fields;
}

template <>
const std::vector<RowField<WindowRow>>& row_fields<WindowRow>() {
    using R = WindowRow;
    // Thirteen roles; selected, the last entry, is Qt::UserRole + 13.
    static const std::vector<RowField<R>> fields = {
        FIELD(subtitle), FIELD(initial), FIELD(key), FIELD(badge1), FIELD(badge2), FIELD(title), FIELD(icon),
        FIELD(kind), FIELD(has_icon), FIELD(badge1_alert), FIELD(badge2_alert), FIELD(minimised_or_hidden),
        FIELD(selected)
    };
    return fields;
}

template <>
const std::vector<RowField<HistoryRow>>& row_fields<HistoryRow>() {
    using R = HistoryRow;
    // Moving an entry within a list renumbers every role after it but keeps all the names, so
    // delegates that bind by name see no change.
    static const std::vector<RowField<R>> fields = {
        FIELD(kind), FIELD(has_icon), FIELD(idle), FIELD(selected), FIELD(processor_text), FIELD(disk_text),
        FIELD(gpu_text), FIELD(icon), FIELD(initial), FIELD(key), FIELD(memory_text), FIELD(name),
        FIELD(network_text)
    };
    return fields;
}

template <>
const std::vector<RowField<LockedHolderRow>>& row_fields<LockedHolderRow>() {
    using R = LockedHolderRow;
    // pid is entry 1 and role Qt::UserRole + 2; role, the eighth entry, is a field like any other
    // despite its name.
    static const std::vector<RowField<R>> fields = {
        FIELD(has_icon), FIELD(pid), FIELD(actions), FIELD(holds), FIELD(icon), FIELD(initial), FIELD(name),
        FIELD(role)
    };
    return fields;
}

template <>
const std::vector<RowField<SummaryRow>>& row_fields<SummaryRow>() {
    using R = SummaryRow;
    static const std::vector<RowField<R>> fields = {
        FIELD(has_graph), FIELD(caption), FIELD(graph), FIELD(note), FIELD(value)
    };
    return fields;
}

template <>
const std::vector<RowField<SummaryPartRow>>& row_fields<SummaryPartRow>() {
    using R = SummaryPartRow;
    // Six roles, from level at Qt::UserRole + 1 to note at Qt::UserRole + 6.
    static const std::vector<RowField<R>> fields = {
        FIELD(level), FIELD(headline), FIELD(key), FIELD(title), FIELD(detail), FIELD(note)
    };
    return fields;
}

template <>
const std::vector<RowField<SummaryNavRow>>& row_fields<SummaryNavRow>() {
    using R = SummaryNavRow;
    // Each type has its own numbering: key is Qt::UserRole + 1 here but Qt::UserRole + 3 for
    // SummaryPartRow, where it is the third entry.
    static const std::vector<RowField<R>> fields = {FIELD(key), FIELD(title), FIELD(level)};
    return fields;
}

template <>
const std::vector<RowField<PartRow>>& row_fields<PartRow>() {
    using R = PartRow;
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(value), FIELD(note), FIELD(tone)};
    return fields;
}

template <>
const std::vector<RowField<PartSection>>& row_fields<PartSection>() {
    using R = PartSection;
    // The model is flat, since rowCount() is 0 under any valid parent, so a section's rows reach
    // QML only as the value of its rows role.
    static const std::vector<RowField<R>> fields = {FIELD(title), FIELD(subtitle), FIELD(rows)};
    return fields;
}

template <>
const std::vector<RowField<CoreBar>>& row_fields<CoreBar>() {
    using R = CoreBar;
    // second_value and has_second_value are separate roles, both read through field_value on every
    // request.
    static const std::vector<RowField<R>> fields = {
        FIELD(label), FIELD(value), FIELD(second_value), FIELD(has_second_value)
    };
    return fields;
}

template <>
const std::vector<RowField<MeterStats>>& row_fields<MeterStats>() {
    using R = MeterStats;
    // Eight roles, from lowest_text at Qt::UserRole + 1 to mark_pos at Qt::UserRole + 8.
    static const std::vector<RowField<R>> fields = {
        FIELD(lowest_text), FIELD(highest_text), FIELD(min_text), FIELD(max_text), FIELD(now_pos),
        FIELD(min_pos), FIELD(max_pos), FIELD(mark_pos)
    };
    return fields;
}

template <>
const std::vector<RowField<OverviewMeter>>& row_fields<OverviewMeter>() {
    using R = OverviewMeter;
    // stats and graph each come out as a single role value of the meter row, like the section rows
    // above.
    static const std::vector<RowField<R>> fields = {
        FIELD(label), FIELD(now), FIELD(note), FIELD(level), FIELD(has_stats), FIELD(stats), FIELD(graph),
        FIELD(has_graph)
    };
    return fields;
}

template <>
const std::vector<RowField<OverviewSection>>& row_fields<OverviewSection>() {
    using R = OverviewSection;
    // Ten roles; meters is Qt::UserRole + 5 and cores, the last, is Qt::UserRole + 10.
    static const std::vector<RowField<R>> fields = {
        FIELD(action), FIELD(status), FIELD(action_note), FIELD(action_label), FIELD(meters), FIELD(title),
        FIELD(subtitle), FIELD(busiest), FIELD(note), FIELD(cores)
    };
    return fields;
}

template <>
const std::vector<RowField<SpeedResultRow>>& row_fields<SpeedResultRow>() {
    using R = SpeedResultRow;
    // Four roles, from delay at Qt::UserRole + 1 to when at Qt::UserRole + 4.
    static const std::vector<RowField<R>> fields = {
        FIELD(delay), FIELD(download), FIELD(upload), FIELD(when)
    };
    return fields;
}

template <>
const std::vector<RowField<SpeedVerdictRow>>& row_fields<SpeedVerdictRow>() {
    using R = SpeedVerdictRow;
    // The same two names serve SpeedVerdictRow and BenchNote below, each in its own table with the
    // same numbers: text + 1 and kind + 2.
    static const std::vector<RowField<R>> fields = {FIELD(text), FIELD(kind)};
    return fields;
}

template <>
const std::vector<RowField<BenchTile>>& row_fields<BenchTile>() {
    using R = BenchTile;
    static const std::vector<RowField<R>> fields = {FIELD(value), FIELD(label), FIELD(note), FIELD(unit)};
    return fields;
}

template <>
const std::vector<RowField<BenchHistoryRow>>& row_fields<BenchHistoryRow>() {
    using R = BenchHistoryRow;
    static const std::vector<RowField<R>> fields = {FIELD(text), FIELD(when)};
    return fields;
}

template <>
const std::vector<RowField<BenchNote>>& row_fields<BenchNote>() {
    using R = BenchNote;
    static const std::vector<RowField<R>> fields = {FIELD(text), FIELD(kind)};
    return fields;
}

template <>
const std::vector<RowField<BenchView>>& row_fields<BenchView>() {
    using R = BenchView;
    // Twenty roles, from options at Qt::UserRole + 1 to running at Qt::UserRole + 20.
    static const std::vector<RowField<R>> fields = {
        FIELD(options), FIELD(history), FIELD(tiles), FIELD(notes), FIELD(steps), FIELD(start_text),
        FIELD(option_label), FIELD(spare_text), FIELD(description), FIELD(notice), FIELD(live_value),
        FIELD(live_unit), FIELD(stage), FIELD(detail), FIELD(latest), FIELD(selected), FIELD(step),
        FIELD(step_progress), FIELD(has_result), FIELD(running)
    };
    return fields;
}

template <>
const std::vector<RowField<StartupRow>>& row_fields<StartupRow>() {
    using R = StartupRow;
    // Eleven roles; on is entry 3 and so Qt::UserRole + 4.
    static const std::vector<RowField<R>> fields = {
        FIELD(switchable), FIELD(has_icon), FIELD(kind), FIELD(on), FIELD(location), FIELD(icon), FIELD(id),
        FIELD(initial), FIELD(maker), FIELD(name), FIELD(running)
    };
    return fields;
}

template <>
const std::vector<RowField<TrafficRow>>& row_fields<TrafficRow>() {
    using R = TrafficRow;
    // Fourteen roles; the three idle flags come first at Qt::UserRole + 1 to + 3, and figure_a to
    // figure_c follow at + 7 to + 9.
    static const std::vector<RowField<R>> fields = {
        FIELD(a_idle), FIELD(b_idle), FIELD(c_idle), FIELD(has_icon), FIELD(picked), FIELD(kind),
        FIELD(figure_a), FIELD(figure_b), FIELD(figure_c), FIELD(detail), FIELD(icon), FIELD(initial),
        FIELD(key), FIELD(name)
    };
    return fields;
}

template <>
const std::vector<RowField<RuleRow>>& row_fields<RuleRow>() {
    using R = RuleRow;
    // Eleven roles; act and acts are distinct entries at Qt::UserRole + 4 and + 5, and likewise
    // amount and amounts at + 6 and + 7.
    static const std::vector<RowField<R>> fields = {
        FIELD(waiting), FIELD(id), FIELD(on), FIELD(act), FIELD(acts), FIELD(amount), FIELD(amounts),
        FIELD(fired), FIELD(minutes), FIELD(resource), FIELD(who)
    };
    return fields;
}

template <>
const std::vector<RowField<ChartCardRow>>& row_fields<ChartCardRow>() {
    using R = ChartCardRow;
    static const std::vector<RowField<R>> fields = {FIELD(title), FIELD(chart), FIELD(detail), FIELD(value)};
    return fields;
}

template <>
const std::vector<RowField<LegendRow>>& row_fields<LegendRow>() {
    using R = LegendRow;
    // Seven roles, from name at Qt::UserRole + 1 to y at Qt::UserRole + 7.
    static const std::vector<RowField<R>> fields = {
        FIELD(name), FIELD(detail), FIELD(category), FIELD(label_width), FIELD(width), FIELD(x), FIELD(y)
    };
    return fields;
}

template <>
const std::vector<RowField<ChartTick>>& row_fields<ChartTick>() {
    using R = ChartTick;
    static const std::vector<RowField<R>> fields = {FIELD(text), FIELD(y)};
    return fields;
}

template <>
const std::vector<RowField<TimeLabel>>& row_fields<TimeLabel>() {
    using R = TimeLabel;
    static const std::vector<RowField<R>> fields = {FIELD(text), FIELD(placement), FIELD(x)};
    return fields;
}

template <>
const std::vector<RowField<MemorySegment>>& row_fields<MemorySegment>() {
    using R = MemorySegment;
    // Five roles; dark_text, the last, is Qt::UserRole + 5.
    static const std::vector<RowField<R>> fields = {
        FIELD(label), FIELD(kind), FIELD(width), FIELD(x), FIELD(dark_text)
    };
    return fields;
}

template <>
const std::vector<RowField<MemoryFact>>& row_fields<MemoryFact>() {
    using R = MemoryFact;
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(value), FIELD(note)};
    return fields;
}

template <>
const std::vector<RowField<CursorMarker>>& row_fields<CursorMarker>() {
    using R = CursorMarker;
    static const std::vector<RowField<R>> fields = {FIELD(category), FIELD(y)};
    return fields;
}

template <>
const std::vector<RowField<MarkerLabel>>& row_fields<MarkerLabel>() {
    using R = MarkerLabel;
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(offset)};
    return fields;
}

template <>
const std::vector<RowField<MomentShare>>& row_fields<MomentShare>() {
    using R = MomentShare;
    static const std::vector<RowField<R>> fields = {FIELD(name), FIELD(value), FIELD(category)};
    return fields;
}

template <>
const std::vector<RowField<ExpertTableRow>>& row_fields<ExpertTableRow>() {
    using R = ExpertTableRow;
    // Three roles: cells + 1, key + 2, tone + 3.
    static const std::vector<RowField<R>> fields = {FIELD(cells), FIELD(key), FIELD(tone)};
    return fields;
}

template <>
const std::vector<RowField<ExpertFact>>& row_fields<ExpertFact>() {
    using R = ExpertFact;
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(value), FIELD(tone)};
    return fields;
}

template <>
const std::vector<RowField<NavItem>>& row_fields<NavItem>() {
    using R = NavItem;
    // Three roles: label + 1, glyph + 2, page + 3.
    static const std::vector<RowField<R>> fields = {FIELD(label), FIELD(glyph), FIELD(page)};
    return fields;
}

template <>
const std::vector<RowField<LicenceSection>>& row_fields<LicenceSection>() {
    using R = LicenceSection;
    // Three roles: heading + 1, subheading + 2, body + 3.
    static const std::vector<RowField<R>> fields = {FIELD(heading), FIELD(subheading), FIELD(body)};
    return fields;
}

// A list of plain strings has a single role, named modelData so delegates read each item under the
// same name they would use for a plain list.
template <>
const std::vector<RowField<std::string>>& row_fields<std::string>() {
    // The entry is written out by hand because FIELD reads a member of R, and a string row has no
    // members.
    static const std::vector<RowField<std::string>> fields = {
        {"modelData", [](const std::string& text) { return field_value(text); }}};
    return fields;
}

template <>
const std::vector<RowField<double>>& row_fields<double>() {
    // Plain numbers likewise get the single role modelData, at Qt::UserRole + 1.
    static const std::vector<RowField<double>> fields = {{"modelData", [](const double& number) { return field_value(number); }}};
    return fields;
}

#undef FIELD
