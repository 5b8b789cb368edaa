/*
 * Ranks markers by the cosine between their TF-IDF word vectors and the frame's. Build derives one
 * IDF per word and files each marker's unit-length weights under its words. Query walks the lists
 * of the frame's words, sums the products per marker and divides by the frame vector's length.
 * Both sort their words first, since a word's count is the length of its run. Query reads the
 * state left by the last Build, which replaces the earlier one whole.
 */
#include "platform/vision/InvertedIndex.h"

#include <algorithm>
#include <cmath>

namespace Platform::Vision {

namespace {

// Runs of equal words in a sorted list: (word, count) pairs.
template <class Visit> void ForEachRun(const std::vector<int>& sorted, Visit visit) {
    // For {3, 3, 7} this visits (3, 2) and then (7, 1); unsorted input would split a word's count
    // over several visits.
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i;
        while (end < sorted.size() && sorted[end] == sorted[i])
            ++end;
        visit(sorted[i], static_cast<float>(end - i));
        i = end;
    }
}

bool InRange(int word, std::size_t words) {
    return word >= 0 && static_cast<std::size_t>(word) < words;
}

} // namespace

void InvertedIndex::Build(int words, const std::vector<std::vector<int>>& markerWords) {
    m_Markers = static_cast<int>(markerWords.size());
    m_Postings.assign(static_cast<std::size_t>(std::max(0, words)), {});
    std::vector<std::vector<int>> sorted(markerWords);
    for (auto& list : sorted)
        std::sort(list.begin(), list.end());
    // Counts markers, not occurrences: a word repeated within one marker is a single run and adds
    // 1.
    std::vector<int> frequency(m_Postings.size(), 0);
    for (const auto& list : sorted)
        ForEachRun(list, [&](int word, float) {
            if (InRange(word, frequency.size()))
                ++frequency[static_cast<std::size_t>(word)];
        });
    // +1 keeps a word common to every marker of a small database weighted.
    m_Idf.assign(m_Postings.size(), 0.0f);
    // With 3 markers, a word in all of them gets log(4/3) = 0.29 and a word in one gets log(4) =
    // 1.39. Words in no marker stay at 0, which also avoids dividing by zero.
    for (std::size_t w = 0; w < m_Idf.size(); ++w)
        if (frequency[w] > 0)
            m_Idf[w] = std::log((m_Markers + 1.0f) / static_cast<float>(frequency[w]));
    for (std::size_t m = 0; m < sorted.size(); ++m) {
        double norm = 0;
        ForEachRun(sorted[m], [&](int word, float count) {
            if (InRange(word, m_Idf.size()))
                norm += std::pow(count * m_Idf[static_cast<std::size_t>(word)], 2.0);
        });
        const float scale = norm > 0 ? static_cast<float>(1.0 / std::sqrt(norm)) : 0.0f;
        ForEachRun(sorted[m], [&](int word, float count) {
            if (InRange(word, m_Idf.size()))
                m_Postings[static_cast<std::size_t>(word)].push_back(
                    {static_cast<int>(m), count * m_Idf[static_cast<std::size_t>(word)] * scale});
        });
    }
}

std::vector<InvertedIndex::Candidate> InvertedIndex::Query(std::vector<int> frameWords,
                                                           int count) const {
    std::sort(frameWords.begin(), frameWords.end());
    std::vector<float> scores(static_cast<std::size_t>(m_Markers), 0.0f);
    double norm = 0;
    ForEachRun(frameWords, [&](int word, float tf) {
        if (!InRange(word, m_Idf.size()))
            return;
        const float weight = tf * m_Idf[static_cast<std::size_t>(word)];
        norm += static_cast<double>(weight) * weight;
        for (const Posting& posting : m_Postings[static_cast<std::size_t>(word)])
            scores[static_cast<std::size_t>(posting.marker)] += weight * posting.weight;
    });
    std::vector<Candidate> candidates;
    // An empty frame, or one whose words no marker holds, ends here, before the division by its
    // length.
    if (norm <= 0)
        return candidates;
    const float scale = static_cast<float>(1.0 / std::sqrt(norm));
    for (int m = 0; m < m_Markers; ++m)
        if (scores[static_cast<std::size_t>(m)] > 0)
            candidates.push_back({m, scores[static_cast<std::size_t>(m)] * scale});
    // Equal scores go to the lower index, because partial_sort alone leaves their order
    // unspecified.
    const auto better = [](const Candidate& a, const Candidate& b) {
        return a.score > b.score || (a.score == b.score && a.marker < b.marker);
    };
    const std::size_t kept =
        std::min(candidates.size(), static_cast<std::size_t>(std::max(0, count)));
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<long>(kept),
                      candidates.end(), better);
    candidates.resize(kept);
    return candidates;
}

} // namespace Platform::Vision
