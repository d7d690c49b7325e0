# The spell book: the 89 names its "randomname" button draws from and the
# name field's hint.
COMMENT = 'Spell book: random spell names and the name hint.'

_NAMES = [
    'pestilence', 'misfortune', "vae's_command", 'shadow_nova', 'oath_of_blood', 'lash_of_velunas',
    "varunaj's_embrace", "varunaj's_bargain", 'strands_of_shadows', 'blessing_of_pain', 'lament_of_velunas',
    'tongue_of_velunas', "ve_les's_shadow_visions", 'acid_nova', 'wither_strength', 've_les_dark_edge',
    'visage_of_vae', "varunaj's_spite", 'blessing_of_varunaj', "varunaj's_flesh", 'weaponry_of_dreams',
    'blessing_of_vae', 'blessing_of_harmony', "velunas'_guise", "velunas'_breath", 'numb_intelligence',
    'crippling_grasp', 'ward_of_discord', 'traps_of_thorns', 'curse_of_discord', 'runes_of_froeras',
    'song_of_strength', 'lightning_nova', "pah_roun's_touch", "pah_roun's_vigilance", "beroun's_thunder",
    "pah_roun's_charge", "beroun's_cover", "pah_roun's_guise", 'ward_of_aegis', 'lightning_arc',
    "beroun's_piercing_stare", "freoras'_war_chant", 'blessing_of_pa_run', "froeras'_chosen", "pa_run's_ward",
    'chant_of_agility', 'cloak_of_pa_run', 'misty_haze', 'blessing_of_the_wind', 'mantle_of_froeras',
    'ward_of_the_titans', "pa_run's_gaze", 'righteous_might_of_pa_run', 'lightning', "pa_run's_forceful_breath",
    'incantations_of_pa_run', "pa_run's_call", "pa_run's_bastion", 'earthquake', 'fire_nova', "smorog's_scale",
    'word_of_slumber', "smorog's_ward", 'breath_of_smorog', "smorog's_will", "smorog's_strike",
    "smorog's_searing_light", "smorog's_flaming_edge", "smorog's_mark", "smorog's_burning_curse",
    'will_of_the_spitefull', 'tongues_of_smorog', 'sharpen', "smorog's_command", 'weapon_of_the_spitefull',
    "ksvargas'_chosen", 'lament_of_vitality', 'ward_of_spite', 'cripple_agility', "smorog's_frost_rune",
    'lament_of_frost', "smorog's_blade_chant", 'illusionary_shield', 'ward_of_the_harbinger', "zvar_ron's_embrace",
    "zvar_ron's_bliss", "ksvarga's_glance", 'might_of_ksvargas',
]

KEYS = [('game\\items\\spells\\' + n, n.replace('_', ' ').title()) for n in _NAMES]
KEYS.append(('game\\game_ex\\spellspanel_tooltip_newspellname', '%s'))
