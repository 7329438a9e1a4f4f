/*
 * Splits a slash-separated path into steps up front, then hands them out in order. The caller
 * takes a step with Next and passes it to Leaf, Group, List or TextList, according to the kind of
 * member it names. Group and List call back with the child, so that the walk goes on from there,
 * while Leaf and TextList end it with a text. The constructor used decides whether the walk reads
 * or writes.
 */
#pragma once
// Walks a member path ("NFe/infNFe/det[1]/prod/cProd") through the typed
// classes of a generated binding (see the generated <binding>_paths.h): each
// step calls the real getter of the member it names, so a path reads exactly
// what an importer reading the same members would. A list step takes an
// index ("det[1]") or asks for the count ("det#"); a write adds list items
// up to the index given.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ne::xml {

// Reports a path that does not fit the members. It does not derive from XmlError, so a handler for
// document errors lets it pass.
class MemberPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Good for one walk, since the position moves forward and is not reset. Path and value are held as
// views, and the step names point into the path, so the caller's texts must outlive the object.
class MemberPath {
public:
    struct Step {
        std::string_view name;
        std::optional<int> index;
        bool count = false;
        bool last = false;
    };

    explicit MemberPath(std::string_view path) : path_(path) { Split(); }
    MemberPath(std::string_view path, std::string_view value) : path_(path), value_(value), writing_(true)
    {
        Split();
    }

    Step Next(std::string_view where)
    {
        if (position_ >= steps_.size())
            throw MemberPathError(std::string(path_) + ": path ends at " + std::string(where));
        return steps_[position_++];
    }

    template <class Get, class Set>
    std::string Leaf(const Step& step, Get get, Set set)
    {
        if (!step.last || step.index || step.count)
            Fail(step, "is a text member");
        // A write returns the value it was given, without reading it back through the getter.
        if (writing_) {
            set(value_);
            return std::string(value_);
        }
        return get();
    }

    template <class Child, class Visit>
    std::string Group(const Step& step, const Child& child, Visit visit)
    {
        if (step.last || step.index || step.count)
            Fail(step, "is a group: name one of its members");
        return visit(child);
    }

    // A list of typed items, or an element that is itself such a list.
    template <class Items, class Visit>
    std::string List(const Step& step, const Items& list, Visit visit)
    {
        if (step.count)
            return CountOf(step, list);
        if (!step.index || step.last)
            Fail(step, "is a list: give an index and a member, or # for the count");
        // Items are added until the index exists: with one item in the list, det[3] adds three and
        // the count becomes 4. A read adds nothing here.
        if (writing_)
            while (list.Count() <= *step.index)
                list.Add();
        return visit(list.Items(*step.index));
    }

    template <class Items>
    std::string TextList(const Step& step, const Items& list)
    {
        if (step.count)
            return CountOf(step, list);
        if (!step.index || !step.last)
            Fail(step, "is a text list: give an index, or # for the count");
        if (!writing_)
            return list.Items(*step.index);
        // Fills the gap with empty items so that the value lands on its index: with one item and
        // index 3, items 1 and 2 are added empty and the value becomes item 3. An index that
        // exists already has its text replaced instead.
        while (list.Count() < *step.index)
            list.Add("");
        if (list.Count() == *step.index)
            list.Add(value_);
        else
            list.Nodes(*step.index).SetText(value_);
        return std::string(value_);
    }

    // Has a string result to fit where the other step methods do, but Fail throws before one is
    // needed.
    std::string Unknown(const Step& step, std::string_view type)
    {
        Fail(step, "is no member of " + std::string(type));
    }

private:
    template <class Items>
    std::string CountOf(const Step& step, const Items& list)
    {
        if (!step.last || writing_)
            Fail(step, "# (count) ends a read path");
        return std::to_string(list.Count());
    }

    [[noreturn]] void Fail(const Step& step, const std::string& why) const
    {
        throw MemberPathError(std::string(path_) + ": " + std::string(step.name) + " " + why);
    }

    void Split()
    {
        std::size_t start = 0;
        // Comparing with <= lets the empty part after a trailing slash be seen and refused as an
        // empty step. An empty path is refused the same way.
        while (start <= path_.size()) {
            std::size_t end = path_.find('/', start);
            if (end == std::string_view::npos)
                end = path_.size();
            std::string_view part = path_.substr(start, end - start);
            Step step;
            if (!part.empty() && part.back() == '#') {
                step.count = true;
                part.remove_suffix(1);
            } else if (std::size_t open = part.find('['); open != std::string_view::npos && part.back() == ']') {
                // For det[1] the bracket is at 3 and the size is 6, so one character from position
                // 4 is converted: the index is 1 and the name det.
                step.index = std::stoi(std::string(part.substr(open + 1, part.size() - open - 2)));
                part = part.substr(0, open);
            }
            if (part.empty())
                throw MemberPathError(std::string(path_) + ": empty step");
            step.name = part;
            steps_.push_back(step);
            start = end + 1;
        }
        if (!steps_.empty())
            steps_.back().last = true;
    }

    std::string_view path_;
    std::string_view value_;
    bool writing_ = false;
    std::vector<Step> steps_;
    std::size_t position_ = 0;
};

} // namespace ne::xml
