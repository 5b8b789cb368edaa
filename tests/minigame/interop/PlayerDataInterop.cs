// The player record as a .NET program keeps it, read and written with the
// runtime's own binary serializer, to check the game's save file against it.
// Built as Brindle.Minigame.exe, the library name the game's files carry.
//
//   read FILE                 prints the record in FILE as one JSON line
//   write FILE SCORE HIGH CASH SELECTED SOUND LIST
//                             writes one; LIST is "null", "[]" or "1,3"
//   write-extended FILE       writes a record of a later version of the class:
//                             members the game does not know around its own,
//                             objects of one class twice, strings shared
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class PlayerData
{
    public int score;
    public int highScore;
    public float cash = 100;
    public List<int> unlockedSkinItems = new List<int>();
    public int selectedSkinID;
    public bool soundSetting = true;
}

namespace Later
{
    [Serializable]
    public class Stats
    {
        public long games = 5;
        public string best = "tower";
    }

    [Serializable]
    public class PlayerData
    {
        public List<int> wishList = new List<int> { 9, 8 };
        public string nickname = "ada";
        public int score = 1;
        public int highScore = 12;
        public float cash = 40.5f;
        public object boxed = 3.5;
        public List<int> unlockedSkinItems = new List<int> { 1, 3 };
        public Stats stats = new Stats();
        public Stats again = new Stats();
        public int selectedSkinID = 3;
        public bool soundSetting = true;
        public int[] extra = { 1, 2, 3 };
        public string[] names = new string[300];
    }
}

public static class PlayerDataInterop
{
    static string Json(PlayerData record)
    {
        var items = new StringBuilder();
        if (record.unlockedSkinItems != null)
            foreach (int id in record.unlockedSkinItems)
                items.Append(items.Length == 0 ? "" : ",").Append(id.ToString(CultureInfo.InvariantCulture));
        return string.Format(CultureInfo.InvariantCulture,
            "{{\"score\":{0},\"highScore\":{1},\"cash\":{2},\"unlockedSkinItems\":[{3}],\"selectedSkinID\":{4},\"soundSetting\":{5}}}",
            record.score, record.highScore, record.cash.ToString("R", CultureInfo.InvariantCulture), items,
            record.selectedSkinID, record.soundSetting ? "true" : "false");
    }

    static void Write(string file, object record)
    {
        using (var stream = File.Create(file))
            new BinaryFormatter().Serialize(stream, record);
    }

    static List<int> ParseList(string text)
    {
        if (text == "null")
            return null;
        var list = new List<int>();
        if (text != "[]")
            foreach (var id in text.Split(','))
                list.Add(int.Parse(id, CultureInfo.InvariantCulture));
        return list;
    }

    public static int Main(string[] args)
    {
        if (args.Length == 2 && args[0] == "read")
        {
            using (var stream = File.OpenRead(args[1]))
            {
                var record = (PlayerData)new BinaryFormatter().Deserialize(stream);
                Console.WriteLine(Json(record));
            }
            return 0;
        }
        if (args.Length == 8 && args[0] == "write")
        {
            var record = new PlayerData
            {
                score = int.Parse(args[2], CultureInfo.InvariantCulture),
                highScore = int.Parse(args[3], CultureInfo.InvariantCulture),
                cash = float.Parse(args[4], CultureInfo.InvariantCulture),
                selectedSkinID = int.Parse(args[5], CultureInfo.InvariantCulture),
                soundSetting = bool.Parse(args[6]),
                unlockedSkinItems = ParseList(args[7]),
            };
            Write(args[1], record);
            return 0;
        }
        if (args.Length == 2 && args[0] == "write-extended")
        {
            var record = new Later.PlayerData();
            record.names[0] = "x";
            record.names[299] = "ada";
            Write(args[1], record);
            return 0;
        }
        Console.Error.WriteLine("usage: read FILE | write FILE SCORE HIGH CASH SELECTED SOUND LIST | write-extended FILE");
        return 2;
    }
}
